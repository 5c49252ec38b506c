# Writes PADDED_MODEL: a model text of 4,000 bones and 4,000 frame blocks without bone
# lines. About 90 KB of text ask for 4,000 x 4,001 zero entries in each of two lists: close to
# 400 MB, more than the test's memory limit.
set(text "version 1\nnodes\n")
foreach(i RANGE 3999)
  string(APPEND text "${i} \"b\" -1\n")
endforeach()
string(APPEND text "end\nskeleton\n")
foreach(i RANGE 3999)
  string(APPEND text "time ${i}\n")
endforeach()
string(APPEND text "end\ntriangles\nend\n")
file(WRITE "${PADDED_MODEL}" "${text}")
