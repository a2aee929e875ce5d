#include "shell/window/close_rule.h"

namespace zm {

OnClose fate_on_close(const OtherWindow& other) {
  if (!other.belongs_to_closing || other.toolkit_popup) return OnClose::Stays;
  return other.made_by_shell || other.modal_dialog ? OnClose::ClosesWithIt : OnClose::Stays;
}

CloseStep next_close_step(CloseWay way, bool in_transition) {
  // At the program's end nothing needs destroying: a view destroyed during
  // the transition would crash the engine, one left alone ends with the process.
  if (way == CloseWay::ProgramExit) return in_transition ? CloseStep::Leave : CloseStep::Go;
  if (in_transition) return CloseStep::Hold;
  // Only a person is asked: a program's destroy or a page closing its view
  // means it, and the page's own downloads go with its view anyway.
  return way == CloseWay::UserClose ? CloseStep::Vetoes : CloseStep::Go;
}

ViewEnd view_end(bool page_was_fullscreen) {
  return page_was_fullscreen ? ViewEnd::KeepUntilExit : ViewEnd::Destroy;
}

}  // namespace zm
