// The list view's session over the application: the view, its search and this home's search hits,
// and the row commands over the entry operations; built here once for every front end.
#pragma once

#include "views/list_commands.h"
#include "views/list_view.h"
#include "views/search.h"
#include "views/search_hits.h"
#include "views/selection_commands.h"

#include <memory>

namespace orv::app {

class Application;

class ListSession {
public:
    // The view's day is the application clock's; the row commands are made when the entry
    // operations exist (see attachCommands).
    explicit ListSession(Application &app);
    ~ListSession();

    // Remakes the row commands over the application's entry operations (dropped when there are
    // none): after the entry operations were made again, as opening another database does.
    void attachCommands();

    views::SearchHits hits;
    views::ListView view;
    views::Search search;
    std::unique_ptr<views::SelectionCommands> selection;
    std::unique_ptr<views::ListCommands> commands;

private:
    Application &app_;
};

} // namespace orv::app
