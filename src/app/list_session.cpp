// The list view's session over the application (see list_session.h).
#include "app/list_session.h"

#include "app/application.h"
#include "core/dates.h"

namespace orv::app {

// hits and view are declared before search, which takes both. The view is pointed at the same
// hits, so the view and the search share one set of hits.
ListSession::ListSession(Application &app)
    : hits(app.db, app.settings.settingsFolder()), view(app.db, app.settings, app.op),
      search(app.db, app.logs, app.op, hits, view), app_(app) {
    view.hits = &hits;
    view.now = [&clock = app.clock] { return core::nowDaySerial(clock); };
    attachCommands();
}

ListSession::~ListSession() = default;

// The commands are dropped before the selection they refer to, and they are made after it, so they
// never refer to a destroyed selection.
void ListSession::attachCommands() {
    commands.reset();
    selection.reset();
    if (!app_.entries)
        return;
    selection = std::make_unique<views::SelectionCommands>(*app_.entries, app_.progress);
    commands = std::make_unique<views::ListCommands>(view, *selection, *app_.entries);
}

} // namespace orv::app
