# The query reads the engines' own description of a result (declared
# types, the table and column a value comes from): the SQLite and
# PostgreSQL client libraries that Qt's drivers use.
find_package(PostgreSQL REQUIRED)
target_link_libraries(${NAME} PUBLIC sqlite3 PostgreSQL::PostgreSQL)
