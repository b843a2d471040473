#pragma once

namespace lullabrook {

// Installs, once, the factory that gives the forms' windows, labels and
// scroll bars their accessible interfaces: a window's role and name come
// from its design, a label's and a scroll bar's state from the control; a
// frame control is a group.
void installAccessibleFactory();

}  // namespace lullabrook
