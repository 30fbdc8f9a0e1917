#include "batch/batch_run.h"

#include "batch/record.h"
#include "records/record_stream.h"

namespace naroze::batch {
namespace {

class CornerAnswerer final : public records::LineAnswerer {
public:
    explicit CornerAnswerer(const RecordFormat& format) : format_(format) {}
    records::LineKind answerLine(std::string_view line, records::TextBuffer& out) const override {
        return batch::answerLine(line, format_, out);
    }
    void answerHeader(std::string_view line, records::TextBuffer& out) const override {
        batch::answerHeader(line, format_, out);
    }

private:
    const RecordFormat& format_;
};

}  // namespace

int runBatch(const Options& options, records::RecordSystem& system) {
    const CornerAnswerer answerer(options.format);
    return records::runRecords(options, "naroze-batch", answerer, system);
}

}  // namespace naroze::batch
