#include "console/render.h"
#include "host/process.h"
#include "host/terminal.h"

namespace nodalyx {

void showFinishedScreen(const Console& console) {
    bool utf8 = localeUsesUtf8();
    writeStandardOutput(standardOutputIsTerminal() ? renderAnsi(console, utf8)
                                                   : renderPlain(console, utf8));
}

}  // namespace nodalyx
