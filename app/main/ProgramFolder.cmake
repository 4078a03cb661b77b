# Lays out the program folder DST: the Data and Backup folders, and the
# settings files from SRC where the folder has none yet. ConSQL.ini holds
# the server's password: its owner alone reads it, one found included.
file(MAKE_DIRECTORY ${DST}/Data ${DST}/Backup)
foreach(ini INC.ini ConSQL.ini)
  if(NOT EXISTS ${DST}/${ini})
    file(COPY ${SRC}/${ini} DESTINATION ${DST})
  endif()
endforeach()
file(CHMOD ${DST}/ConSQL.ini PERMISSIONS OWNER_READ OWNER_WRITE)
# The tickets' templates (report/*.qzr): put in place when missing, so a
# design the user saved over one stays.
file(MAKE_DIRECTORY ${DST}/report)
file(GLOB _tickets ${SRC}/report/*.qzr)
foreach(t ${_tickets})
  get_filename_component(_name ${t} NAME)
  if(NOT EXISTS ${DST}/report/${_name})
    file(COPY ${t} DESTINATION ${DST}/report)
  endif()
endforeach()
