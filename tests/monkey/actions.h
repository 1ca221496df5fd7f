#pragma once

#include "monkey/steps.h"

#include <functional>

class QWidget;

namespace monkey {

/// The widget a step is sent to, when a person could reach it now: visible, not outside the open popup,
/// not behind a modal window. QTest hands its events to the widget itself, past Qt's modal blocking, so a
/// replay cut down by delta debugging must not send them. Nothing: the step is skipped.
QWidget *reachable(const Step &step);

/// Sends `step` to `w` as a person's keys and clicks; `stop` is asked between the keys of a text (a key
/// may open a box whose loop the run ends in). False for an op that is not a person's.
bool send(QWidget *w, const Step &step, const std::function<bool()> &stop);

/// The busy window drops keyboard and mouse input: what a person sends now goes nowhere.
bool inputDropped();

/// One step of the close-down at the end of a run, as a person would take it: the open popup closed, else
/// the modal window answered with its escape button or rejected, else any other window closed, the main
/// window last. False when nothing was left to close.
bool closeNextWindow(QWidget *mainWindow);

} // namespace monkey
