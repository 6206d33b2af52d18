#pragma once

// Test-only access to the home screen's private state.

#include "home/ViewController.h"

namespace cw {

class ViewControllerTestApi {
public:
    explicit ViewControllerTestApi(ViewController& home)
        : m_home(home)
    {
    }

    // The grid's copy of the library list (`_collectionDataSource`), as the
    // last grid build took it.
    List const& collectionDataSource() const { return m_home.m_grid.m_library_list; }

private:
    ViewController& m_home;
};

}
