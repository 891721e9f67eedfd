// Owning pointer to a GLib object (GMime parsers, streams, messages): the reference is dropped when
// the pointer goes, on every path out, exceptions included.
#pragma once

#include <glib-object.h>

#include <memory>

namespace orv::core {

struct GObjectUnref {
    void operator()(void *p) const {
        if (p)
            g_object_unref(p);
    }
};

template <class T> using GObjectRef = std::unique_ptr<T, GObjectUnref>;

} // namespace orv::core
