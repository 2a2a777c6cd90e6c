#include "renderer/tools/file_dialog.h"

namespace Kiln {

std::atomic<bool> FileDialog::isOpen{false};

}  // namespace Kiln
