#pragma once
// The record helpers of the IGES writers: 80-column records with the section
// letter in column 73 and the sequence number in columns 74 to 80, Hollerith
// strings and reals that always carry a decimal point.
#include <cstdio>
#include <string>

#include "core/runtime/VtnCoreApi.h"

// "<length>H<text>", followed by the delimiter when it is not 0.
VTNCORE_API std::string IgesHollerith(const std::string& text, char delimiter);

// Writes one record: as much of the text as fits before column 73 (72
// columns, less the digits of number and one blank when number is not -1),
// blanks, number right-aligned ending in column 72, the section letter and
// ++*sequence as "%7d", then a line end. Returns the number of characters of
// the text that did not fit. Raises E_PrematureEOF when the write fails.
VTNCORE_API long IgesLineWrite(const std::string& text, FILE* file, long number, char section, int* sequence);

// "%.15LG", with ".0" put before an exponent or appended when the text holds
// no decimal point.
VTNCORE_API std::string IgesRealFormat(double value);
