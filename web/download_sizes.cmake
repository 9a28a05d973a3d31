# Writes the unpacked sizes of a page's code and packed assets into its script, where web/download.js
# reads them to show the loading progress; run after each link of the page.
#   cmake -DPAGE=<folder>/quarro -P web/download_sizes.cmake
if(NOT PAGE)
  message(FATAL_ERROR "web/download_sizes.cmake: give -DPAGE=<folder>/<name> (the page's files without extension)")
endif()
foreach(kind js wasm data)
  if(NOT EXISTS "${PAGE}.${kind}")
    message(FATAL_ERROR "web/download_sizes.cmake: ${PAGE}.${kind} is missing")
  endif()
endforeach()
file(SIZE "${PAGE}.wasm" wasm)
file(SIZE "${PAGE}.data" data)
file(READ "${PAGE}.js" script)
string(FIND "${script}" "@QUARRO_DOWNLOAD_SIZES@" at)
if(at GREATER_EQUAL 0)
  string(REPLACE "@QUARRO_DOWNLOAD_SIZES@" "${wasm}:${data}" script "${script}")
  file(WRITE "${PAGE}.js" "${script}")
endif()
