/*
 * Joins the record answering functions to the shared record runner. The route is a template
 * argument of the answerer, so the choice between chosen columns and a line's own fields is made
 * before the run and not again for each line.
 */
#include "batch/batch_run.h"

#include "batch/record.h"
#include "records/record_stream.h"

namespace naroze::batch {
namespace {

// A run's records answered by the route its format needs, chosen once.
template <LineKind (*answer)(std::string_view, const RecordFormat&, records::TextBuffer&)>
class CornerAnswerer final : public records::LineAnswerer {
public:
    // Keeps only a reference, so the format must outlive the answerer; here it belongs to the
    // options of runBatch's caller.
    explicit CornerAnswerer(const RecordFormat& format) : format_(format) {}
    records::LineKind answerLine(std::string_view line, records::TextBuffer& out) const override {
        return answer(line, format_, out);
    }
    void answerHeader(std::string_view line, records::TextBuffer& out) const override {
        // The batch:: qualifier is needed because the member of the same name hides the free
        // function.
        batch::answerHeader(line, format_, out);
    }

private:
    const RecordFormat& format_;
};

}  // namespace

int runBatch(const Options& options, records::RecordSystem& system) {
    if (!options.format.columns.empty()) {
        return records::runRecords(options, "naroze-batch", CornerAnswerer<answerChosenColumns>(options.format), system);
    }
    return records::runRecords(options, "naroze-batch", CornerAnswerer<answerOwnFields>(options.format), system);
}

}  // namespace naroze::batch
