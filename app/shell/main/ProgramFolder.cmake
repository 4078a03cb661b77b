# Lays out the program folder DST: the Data and Backup folders, and the
# settings files from SRC where the folder has none yet.
file(MAKE_DIRECTORY ${DST}/Data ${DST}/Backup)
foreach(ini INC.ini ConSQL.ini)
  if(NOT EXISTS ${DST}/${ini})
    file(COPY ${SRC}/${ini} DESTINATION ${DST})
  endif()
endforeach()
