# Fails when the disassembly of LIBRARY holds a fused multiply-add: every product of the signal
# path must be rounded before it is added, on every vector path.
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${LIBRARY}
                OUTPUT_VARIABLE disassembly RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not disassemble ${LIBRARY}")
endif()
string(REGEX MATCH "[ \t]v?fn?m(add|sub|addsub|subadd)[0-9a-z]*[ \t]" hit "${disassembly}")
if(hit)
  message(FATAL_ERROR "fused multiply-add instruction in ${LIBRARY}:${hit}")
endif()
