// The page's entry points: the dialogue over the page's console, the batch tool
// and the sheets program over pasted records, and the numbers of the sketch.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include "app/program.h"
#include "console/console_handles.h"
#include "extended/floating_point_mode.h"
#include "web/page_batch.h"
#include "web/sketch_inputs.h"

// The page's side (page.js): the pane shows what is written; a read waits for
// the next answer typed, Enter giving CR LF as a console does.
EM_JS(void, naroze_page_write, (const char* data, std::size_t size), { narozePage.write(data, size); });
EM_JS(void, naroze_page_write_error, (const char* data, std::size_t size), { narozePage.writeError(data, size); });
EM_ASYNC_JS(std::size_t, naroze_page_read, (char* buffer, std::size_t size),
            { return await narozePage.read(buffer, size); });

namespace naroze::web {
namespace {

class PageHandles final : public ConsoleHandles {
public:
    int openInput() override { return 0; }
    ReadResult read(char* buffer, std::size_t size) override { return {naroze_page_read(buffer, size), 0}; }
    // A console: every line end is shown at once.
    OutputOpened openOutput() override { return {0, true}; }
    int write(const char* data, std::size_t size) override {
        naroze_page_write(data, size);
        return 0;
    }
    void writeError(std::string_view text) override { naroze_page_write_error(text.data(), text.size()); }
    std::string executableFileName() override { return "naroze"; }
    // Code locations are offsets in the WebAssembly module's code already.
    std::uintptr_t imageBase() override { return 0; }
};

// The arguments come as one block, each ended by a NUL byte.
std::vector<std::string_view> argumentList(const char* arguments, std::size_t size) {
    std::vector<std::string_view> list;
    for (std::string_view rest(arguments, size); !rest.empty();) {
        const std::size_t end = rest.find('\0');
        list.push_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return list;
}

PageBatchResult lastBatch;
double sketchNumbers[8];

}  // namespace
}  // namespace naroze::web

extern "C" {

EMSCRIPTEN_KEEPALIVE int naroze_run_dialogue() {
    naroze::setFloatingPointMode();
    static naroze::web::PageHandles handles;
    return naroze::runProgram(handles);
}

EMSCRIPTEN_KEEPALIVE int naroze_run_batch(const char* records, std::size_t recordsSize, const char* arguments,
                                          std::size_t argumentsSize) {
    naroze::setFloatingPointMode();
    naroze::web::lastBatch = naroze::web::runPageBatch(std::string_view(records, recordsSize),
                                                       naroze::web::argumentList(arguments, argumentsSize));
    return naroze::web::lastBatch.status;
}

EMSCRIPTEN_KEEPALIVE int naroze_run_sheets(const char* records, std::size_t recordsSize, const char* arguments,
                                           std::size_t argumentsSize) {
    naroze::setFloatingPointMode();
    naroze::web::lastBatch = naroze::web::runPageSheets(std::string_view(records, recordsSize),
                                                        naroze::web::argumentList(arguments, argumentsSize));
    return naroze::web::lastBatch.status;
}

EMSCRIPTEN_KEEPALIVE const char* naroze_batch_output() { return naroze::web::lastBatch.output.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t naroze_batch_output_size() { return naroze::web::lastBatch.output.size(); }
EMSCRIPTEN_KEEPALIVE const char* naroze_batch_errors() { return naroze::web::lastBatch.errors.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t naroze_batch_errors_size() { return naroze::web::lastBatch.errors.size(); }

// xA, yA, xB, yB, the known coordinate, 1 when it is X, and the found x and y;
// null when the typed bytes give no result.
EMSCRIPTEN_KEEPALIVE const double* naroze_sketch(const char* typed, std::size_t size) {
    const std::optional<naroze::web::SketchInputs> s = naroze::web::sketchInputs(std::string_view(typed, size));
    if (!s) return nullptr;
    double* n = naroze::web::sketchNumbers;
    n[0] = s->xA;
    n[1] = s->yA;
    n[2] = s->xB;
    n[3] = s->yB;
    n[4] = s->knownCoordinate;
    n[5] = s->knownIsX ? 1 : 0;
    n[6] = s->found.x;
    n[7] = s->found.y;
    return n;
}

}  // extern "C"
