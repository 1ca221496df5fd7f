#pragma once

namespace dataset {

/// A silent veto: a before-event handler refusing an operation throws it; the event boundary
/// (`gui::atBoundary`) swallows it without a message.
struct Abort
{
};

} // namespace dataset
