/*
 * The store and the log are reached through the presenting screen's application context, so all
 * operations share them.
 */
#include "library_host.h"

#include "platform/ui/app_context.h"
#include "platform/ui/screen.h"

namespace cw {

AppContext& LibraryHost::context() const
{
    return m_presenter.context();
}

Defaults& LibraryHost::store() const
{
    return context().defaults;
}

void LibraryHost::log(std::string const& line) const
{
    context().log.line(line);
}

}
