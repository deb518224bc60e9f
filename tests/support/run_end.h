// How a step that must end the run ended it, on the headless platform.
#pragma once

#include <gtest/gtest.h>

#include "platform/headless/headless.h"

namespace korvel::testing {

// The exit code with which `step` ended the run; a failure when it did not.
template <typename Step>
int exit_code_of(Step step) {
    try {
        step();
    } catch (const headless::RunEnded& ended) {
        return ended.exit_code;
    }
    ADD_FAILURE() << "the run did not end";
    return -1;
}

}  // namespace korvel::testing
