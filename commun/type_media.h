#pragma once
#include <string>
#include <string_view>

namespace velmor {

// Media type of a page file from its extension; the embedded table and the sharing server's
// development folder both use it, so the same file is always served with the same type.
std::string type_media(std::string_view chemin);

}  // namespace velmor
