# The query reads the engines' own description of a result (declared
# types, the table and column a value comes from): the SQLite library that
# Qt's driver uses, and PostgreSQL's client library, whose header is all
# the build needs (the functions are found when a connection needs them,
# PgClient.cpp). Operator passwords are hashed by libgcrypt, which Qt's own
# libraries load anyway.
find_package(PostgreSQL REQUIRED)
find_library(QZ_GCRYPT gcrypt REQUIRED)
target_link_libraries(${QZ_MODULE_TARGET} PUBLIC sqlite3 ${CMAKE_DL_LIBS} PRIVATE ${QZ_GCRYPT})
target_include_directories(${QZ_MODULE_TARGET} PRIVATE ${PostgreSQL_INCLUDE_DIRS})
