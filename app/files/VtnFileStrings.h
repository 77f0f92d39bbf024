#pragma once
// The texts of the file commands by string number: the language module's
// when it has one, else the built-in English text. VtnFileMessage formats
// a text whose directives (%s, %d with flags and width) take the given
// values in order, and shows it through the document's user interface.
#include <string>
#include <vector>

#include "core/runtime/VtnString.h"

VtnString VtnFileString(unsigned int id);
// Fills the directives of format in order with args (already written out).
VtnString VtnFileFormat(const VtnString& format, const std::vector<std::string>& args);
// Formats string id with args and shows it; the answer.
int VtnFileMessage(unsigned int id, const std::vector<std::string>& args, unsigned int type);
int VtnFileMessage(const VtnString& text, unsigned int type);

// Texts of this system that have no string number.
enum : unsigned int {
    VTN_STR_UNKNOWN_EXPORT_EXT = 0x7F000001,  // "%s": the extension no writer takes
    VTN_STR_TRIANGLES_SUPPRESSED = 0x7F000002,  // count, percentage: the notice of a mesh reader
    VTN_STR_STL_SHORT = 0x7F000003,  // file name, triangles read, triangles the header counts
    VTN_STR_BACKUP_FAILED = 0x7F000004,  // backup, target: a save stopped before replacing its target
};

// The message of an error met while reading the file at path (UTF-8): the
// error's own text when it names the file, else the file's name first, so
// the user knows which file of a run was damaged.
VtnString VtnFileErrorText(const std::string& path, const VtnString& error);
// The current exception of a file's guarded block as that message: an
// E_Exception's text, a failed allocation as E_NotEnoughMemory's, any other
// standard exception as E_OperatingSystem's. For use inside a catch block.
VtnString VtnFileErrorText(const std::string& path);
