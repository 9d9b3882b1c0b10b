# Runs the default-set generator on faulty variants of the delivered table:
# each must be refused (non-zero exit), so that no value outside its option
# list and no inconsistent set can reach the delivered file.
file(READ "${TABLE}" table)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# name | line of the table | what it becomes
set(cases
  "level outside its list|11 \"75\"             # maximum level 75 dB|11 \"95\"             # maximum level 95 dB"
  "speaker that needs a switched-output flag|15 \"Furt\"           # speaker: the crossing|15 \"intern\"         # speaker: the crossing"
  "acknowledgement minimum level of its own|10 \"55\"             # = word 11|10 \"50\"             # = word 11"
  "no clock time|20 22:00            # lowering from|20 24:00            # lowering from"
  "number where an option text belongs|4 \"high\"            # feedback input|4 1                 # feedback input"
  "catalogued word missing|9 \"Normal\"          # optional input 3|# 9 \"Normal\"        # optional input 3"
  "word past the block's length|4 \"high\"            # feedback input|4 \"high\"\n9 0 # feedback input"
  "tone file as a default signal|signal 3 btnDefaultOS2|signal 3 btnDefaultOS1"
  "signal of the wrong slot|signal 3 btnDefaultOS2|signal 3 btnDefaultFS1"
)
set(n 0)
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 1 from)
  list(GET parts 2 to)
  string(REPLACE "\\n" "\n" to "${to}")
  string(REPLACE "${from}" "${to}" changed "${table}")
  if(changed STREQUAL table)
    message(FATAL_ERROR "case '${name}': the table no longer has the line '${from}'")
  endif()
  math(EXPR n "${n} + 1")
  file(WRITE "${WORK}/case${n}.txt" "${changed}")
  execute_process(COMMAND "${GEN}" "${WORK}/case${n}.txt" "${SOUND}" "${WORK}/case${n}.px710p"
                  RESULT_VARIABLE rc ERROR_VARIABLE said)
  if(rc EQUAL 0)
    message(FATAL_ERROR "case '${name}' was taken")
  endif()
  if(EXISTS "${WORK}/case${n}.px710p")
    message(FATAL_ERROR "case '${name}' was refused but left a file")
  endif()
  message(STATUS "${name}: ${said}")
endforeach()
file(REMOVE_RECURSE "${WORK}")
