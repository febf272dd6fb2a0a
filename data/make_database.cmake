# Turns the readable signature list (one record per line) into the database text, whose
# lines end in CR LF and whose last record has no line break, then encodes it with the
# program's own HE3 encoder.
file(READ "${SOURCE}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REGEX REPLACE "\n+$" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${TEXT_OUT}" "${text}")
execute_process(COMMAND "${CLI}" "--machine=${MACHINE}" he3 encode "${TEXT_OUT}" "${DB_OUT}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "encoding the signature database failed")
endif()
