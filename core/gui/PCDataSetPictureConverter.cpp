// Lets the data set's large-object token turn the pictures it writes into bitmaps: the core
// library cannot reach the picture code, so this library hands it over when it is loaded.
#include "core/data/PCDataSetPictureFiles.h"
#include "core/gui/PCToolsGui.h"

namespace {

[[maybe_unused]] const bool registered = [] {
    PCDataSetPictureFiles::setConverter(&PCToolsGui::ConvertJPGTOBMP);
    return true;
}();

} // namespace
