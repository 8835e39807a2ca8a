// Helpers of the Windows platform layer, each written once: text between UTF-8 and
// UTF-16, paths made full, writes to a handle, what file a handle names, and the
// failure of the call just made.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "driver/failure.h"
#include "driver/file_identity.h"

namespace tovrin {

std::wstring wide(const char* utf8);
std::string narrow(const wchar_t* utf16);

// The path made full against the current folder of its drive, in the form that takes
// no length limit and no further parsing (\\?\C:\..., \\?\UNC\server\...). A name
// the system maps to a device (\\.\NUL) stays in that form: it is not a file. Empty
// when the path cannot be made full.
std::wstring full_path(const std::wstring& path);

// Writes the whole buffer to the handle; false when a write fails.
bool write_handle(HANDLE handle, const char* data, size_t size);

// What file the system's information describes.
FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info);
// What file the open handle names: nothing for what is no file on a disk.
FileIdentity identity_of(HANDLE handle);
// The identity of the file at `name`, opened for no access at all.
FileIdentity identity_at(const std::wstring& name);

// The failure of the call just made, in the step `doing`, with the thread's last
// error as the system left it.
Failure failure_of(const char* doing);

}  // namespace tovrin
