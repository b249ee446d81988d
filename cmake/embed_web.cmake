# Writes a C++ source that embeds every file of the web client's build.
# Usage: cmake -DDIST=<web/dist> -DOUT=<file.cpp> -P embed_web.cmake
# Without a build, a small stand-in page is embedded so the server still runs.

if(EXISTS "${DIST}/index.html")
  file(GLOB_RECURSE files RELATIVE "${DIST}" "${DIST}/*")
  list(SORT files)
  set(root "${DIST}")
else()
  message(WARNING "web client not built (${DIST}); embedding a stand-in page")
  get_filename_component(root "${OUT}" DIRECTORY)
  set(root "${root}/web-standin")
  file(MAKE_DIRECTORY "${root}")
  file(WRITE "${root}/index.html"
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Zemora POS</title>"
    "<link rel=\"stylesheet\" href=\"/styles.css\"></head>"
    "<body><div id=\"root\">Zemora POS</div><script src=\"/app.js\"></script></body></html>\n")
  file(WRITE "${root}/app.js" "// web client not built\n")
  file(WRITE "${root}/styles.css" "body { font-family: sans-serif; }\n")
  set(files index.html app.js styles.css)
endif()

set(asm "")
set(table "")
set(i 0)
foreach(f IN LISTS files)
  set(sym "zemora_web_${i}")
  string(APPEND asm
    "__asm__(\".section .rodata\\n.balign 16\\n.global ${sym}\\n${sym}:\\n"
    ".incbin \\\"${root}/${f}\\\"\\n.global ${sym}_end\\n${sym}_end:\\n.byte 0\\n.previous\\n\");\n"
    "extern \"C\" const unsigned char ${sym}[], ${sym}_end[];\n")
  string(APPEND table "    {\"${f}\", ${sym}, static_cast<size_t>(${sym}_end - ${sym})},\n")
  math(EXPR i "${i} + 1")
endforeach()

set(content "// Generated at build time from the web client's files. Do not edit.
#include \"api/web_files.h\"

${asm}
namespace zemora {

const EmbeddedFile* embeddedWebFiles(size_t* count) {
  static const EmbeddedFile files[] = {
${table}  };
  *count = sizeof(files) / sizeof(files[0]);
  return files;
}

}  // namespace zemora
")

# Only touch the output when it changes, so nothing rebuilds needlessly.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUT}" "${content}")
endif()
