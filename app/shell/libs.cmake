# The account sets' backup copies pages through SQLite's online backup, on
# the same library the Qt driver uses.
find_package(SQLite3 REQUIRED)
target_link_libraries(${QZ_MODULE_TARGET} PUBLIC SQLite::SQLite3)
