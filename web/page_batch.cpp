/*
 * Runs the batch and sheets tools wholly in memory: the arguments are parsed first, and a usage
 * error ends the call with status 2 before any record is read. Otherwise a MemorySystem stands
 * between the tool and the caller, serving the records as input and collecting output and error
 * text in the PageBatchResult that is returned with the run's status.
 */
#include "web/page_batch.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "batch/batch_run.h"
#include "batch/options.h"
#include "records/record_system.h"
#include "sheets_tool/sheet_options.h"
#include "sheets_tool/sheets_run.h"

namespace naroze::web {
namespace {

class MemoryStream final : public records::InputStream {
public:
    explicit MemoryStream(std::string_view bytes) : bytes_(bytes) {}
    // The view shrinks from the front as bytes are handed out, so five bytes read with size 4 give
    // 4, then 1, then 0 at the end of the input.
    ReadResult read(char* buffer, std::size_t size) override {
        const std::size_t n = std::min(size, bytes_.size());
        std::copy_n(bytes_.data(), n, buffer);
        bytes_.remove_prefix(n);
        return {n, 0};
    }

private:
    std::string_view bytes_;
};

// Standard input is the records; the page has no files to name.
class MemorySystem final : public records::RecordSystem {
public:
    MemorySystem(std::string_view records, PageBatchResult& result) : records_(records), result_(result) {}

    // Each successful open starts again at the first record, since records_ itself is never
    // advanced. The stream only views the bytes, so the caller's buffer must outlive it.
    Opened open(const std::string& name) override {
        if (name != "-") return {nullptr, kNoSuchFile};
        return {std::make_unique<MemoryStream>(records_), 0};
    }
    std::optional<std::uint64_t> sizeOf(const std::string&) override { return std::nullopt; }
    int writeOutput(const char* data, std::size_t size) override {
        result_.output.append(data, size);
        return 0;
    }
    void writeError(std::string_view text) override { result_.errors += text; }
    bool errorIsTerminal() override { return false; }
    std::string describe(int code) override {
        return code == kNoSuchFile ? "No such file (the page reads only the records given)" : "error " + std::to_string(code);
    }
    double seconds() override { return 0; }
    std::string_view lineEnd() override { return "\n"; }
    int readerGone() override { return 1; }  // the page's output is memory: never reached

private:
    static constexpr int kNoSuchFile = 2;
    std::string_view records_;
    // Filled while the tool runs, so the result must outlive this object.
    PageBatchResult& result_;
};

}  // namespace

PageBatchResult runPageBatch(std::string_view records, const std::vector<std::string_view>& arguments) {
    PageBatchResult result{{}, {}, 0};
    batch::UsageError error;
    const std::optional<batch::Options> options = batch::parseOptions(arguments, error);
    if (!options) {
        result.errors = "naroze-batch: " + error.message + "\n";
        result.status = 2;
        return result;
    }
    MemorySystem system(records, result);
    result.status = batch::runBatch(*options, system);
    return result;
}

PageBatchResult runPageSheets(std::string_view records, const std::vector<std::string_view>& arguments) {
    PageBatchResult result{{}, {}, 0};
    records::UsageError error;
    const std::optional<sheets_tool::SheetOptions> options = sheets_tool::parseSheetOptions(arguments, error);
    // The page offers the walk and the frames, not the listing of a whole area.
    if (options && (options->command == sheets_tool::Command::cover || options->command == sheets_tool::Command::coverRecords ||
                    options->records.help || options->records.version)) {
        // Setting the message turns a successful parse into a usage error at the check below.
        error.message = "cover, --help and --version are not on the page";
    }
    // Tests the message, not options, so that refused commands stop here too. The dereferences
    // below rely on a failed parse having set a message.
    if (!error.message.empty()) {
        result.errors = "naroze-sheets: " + error.message + "\n";
        result.status = 2;
        return result;
    }
    MemorySystem system(records, result);
    // Cover commands were refused above, so whatever is not a frame goes to runRecordCommand.
    const bool frame = options->command == sheets_tool::Command::frame;
    result.status = frame ? sheets_tool::runFrame(*options, system) : sheets_tool::runRecordCommand(*options, system);
    return result;
}

}  // namespace naroze::web
