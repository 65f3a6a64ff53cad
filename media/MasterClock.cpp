/*
 * Serves the steady clock as a shared Source: one stateless object, built on first use and never
 * replaced.
 */
#include "MasterClock.h"

namespace {

class SteadySource : public MasterClock::Source {
public:
    MasterClock::TimePoint now() const override { return MasterClock::now(); }
};

} // namespace

std::shared_ptr<const MasterClock::Source> MasterClock::steady() {
    static const auto source = std::make_shared<const SteadySource>();
    return source;
}
