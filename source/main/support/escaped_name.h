// Names from archives and command lines as a terminal may show them: a name
// is data, and its bytes must never move the cursor, set a window title or
// forge a line of their own.
#pragma once

#include <string>
#include <string_view>

// How the name's bytes are to be read.
enum class NameText {
    utf8,         // POSIX terminals: invalid sequences are escaped too
    single_byte,  // a Windows code page: every byte from 0x80 up is a character
};

// The text with every control character and (for UTF-8) every byte of an
// invalid sequence, a C1 control or a direction override written as a
// backslash escape, as ls -b and tar do: \a \b \t \n \v \f \r, and \ooo (three
// octal digits) for the rest. Printable text passes unchanged; a backslash
// too, since it separates folders in the archive's names.
std::string escaped_name(std::string_view name, NameText text);

// The same with the running system's way of reading names.
std::string escaped_name(std::string_view name);
