// The program's own file names and the local machine's names. Paths use "/"; positions
// count from 1.
#pragma once

#include <string>
#include <string_view>

namespace base {

// Position of the last `ch` in `text`, 0 when there is none. Texts of any length.
int LastCharPos(char ch, std::string_view text);

// Replaces the extension of the file name at the end of `path` by `ext` (given without
// its dot), or appends "." and `ext` when the name has none: /dir/prog.exe and
// /dir/prog. become /dir/prog.ini; /dir.old/prog becomes /dir.old/prog.ini.
void ChangeExtension(std::string& path, std::string_view ext);

// The folder part of `path` up to and including its last "/"; "" without one.
std::string PathDirectory(std::string_view path);

// The file name of `path` without its extension; a name without one stays whole.
std::string PathStem(std::string_view path);

// The running program's folder, ending with "/".
std::string GetAppDir();

// The running program's file name without its extension ("nimbrel").
std::string GetAppName();

// The running program's path with its extension replaced by `ext`: /opt/x/nimbrel
// gives /opt/x/nimbrel.ini for "ini".
std::string GetAppFileWithExt(std::string_view ext);

// The host's name up to its first "."; "" when the system does not tell.
std::string GetLocalComputerName();

// The name of the user the program runs as; "" when unknown.
std::string GetLocalUserName();

}  // namespace base
