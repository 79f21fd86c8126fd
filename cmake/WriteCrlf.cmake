# Copies IN to OUT with CR LF line ends, whatever line ends IN has.
# Usage: cmake -DIN=<file> -DOUT=<file> -P WriteCrlf.cmake
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
