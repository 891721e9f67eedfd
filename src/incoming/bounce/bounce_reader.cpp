// The plain rule as the bounce reader until the structural reader takes its place: a message whose
// failure phrase applies is a failure for every address collected from its lines.
#include "incoming/bounce/bounce_reader.h"

namespace orv::incoming {

BounceFinding readBounce(const BounceInput &input, const BounceContext &) {
    BounceFinding f;
    if (input.phraseApplies) {
        f.kind = BounceKind::Failed;
        f.recipients = input.collected;
        f.rule = "fallback";
    }
    return f;
}

} // namespace orv::incoming
