// The link rule on Windows: a reparse point (a symbolic link, a junction) on a path is
// followed only when whoever owns it may be trusted with where it points.
#pragma once

#include <string>
#include <string_view>

namespace nodalyx {

/// Throws RunError 70 when `path` passes through a symbolic link or junction whose owner is
/// neither this process's user, nor an administrator (the Administrators group, SYSTEM), nor
/// the owner of what it points to. The walk ends at the first name that is not there. `what`
/// names the operation for the diagnostic.
void checkReparsePoints(std::string_view path, std::string_view what);

/// Where `path` leads when it is itself a symbolic link (its target's full path), so that a
/// trusted link in place of a file is replaced where it points; else `path` as it is.
std::string whereLinkLeads(std::string_view path);

}  // namespace nodalyx
