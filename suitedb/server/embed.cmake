# Writes OUT: one C++ string constant per SQL file of the server schema, so
# that the tools carry the schema with them.
set(text "// Made by embed.cmake from suitedb/server/sql; do not edit.\n#include \"server_sql.h\"\nnamespace suitedb::server {\n")
foreach(name ${NAMES})
  file(READ ${DIR}/${name}.sql body)
  string(APPEND text "const char* const kSql_${name} = R\"__sql__(${body})__sql__\";\n")
endforeach()
string(APPEND text "}\n")
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
