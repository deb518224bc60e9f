// korvel in a web page: the page's keys are listened to from the start, then
// the show runs as the desktop program runs it.
#include "platform/web/page.h"
#include "services/run.h"
#include "show/show.h"

int main() {
    korvel::platform::listen_to_page();
    korvel::start_up();
    korvel::run_show();
}
