# Run as a script by vela_embed_form: writes OUTPUT, a C++ source holding the stored form INPUT
# as the exported array vela_form_resource_<class>.

if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "VelaEmbedForm.cmake: INPUT and OUTPUT must be given")
endif()

file(READ ${INPUT} text_head LIMIT 4096)
# The class on the first line: "object Name: TClass" (the name may be left out).
set(ident "[A-Za-z_][A-Za-z0-9_]*")
string(REGEX MATCH "^[^A-Za-z]*[Oo][Bb][Jj][Ee][Cc][Tt][ \t]+(${ident}[ \t]*:[ \t]*)?(${ident})" header "${text_head}")
if(NOT header)
  message(FATAL_ERROR "${INPUT}: not a stored form: it should begin with 'object Name: TClass'")
endif()
set(class ${CMAKE_MATCH_2})

file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
if(hex_length EQUAL 0)
  message(FATAL_ERROR "${INPUT}: the file is empty")
endif()
# 0x.. bytes, 24 a line.
string(REPEAT "[0-9a-f]" 48 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")

get_filename_component(input_name ${INPUT} NAME)
set(content "// Generated from ${input_name} by vela_embed_form; do not edit.
// The stored form of class ${class}, found by FindFormResource(\"${class}\").
extern \"C\" __attribute__((visibility(\"default\"), used)) const char vela_form_resource_${class}[] = {
${bytes}0x00};
")
file(WRITE ${OUTPUT} "${content}")
