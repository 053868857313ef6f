// Process-wide state that tests replace for a while.
//
// A few services have one instance the whole program reads (the services,
// the path configuration, the kit's resource libraries and runtime). Rather
// than a global that fixtures overwrite and must remember to put back, the
// state lives in an object, and an InForce<T> puts one such object in force
// for its own lifetime:
//
//   host::PathScope paths({folder});   // owns a Paths and puts it in force
//   ...                                 // host::resolve() now reads folder
//   }                                   // the previous Paths is back
//
// Scopes nest and must end in the reverse order of their start, as stack
// objects and fixture members do. Only the GUI thread uses them.
#pragma once

#include <utility>

namespace host {

template <class T>
class InForce {
 public:
  explicit InForce(T& object) : saved_(std::exchange(slot(), &object)) {}
  ~InForce() { slot() = saved_; }
  InForce(const InForce&) = delete;
  InForce& operator=(const InForce&) = delete;

  // The object of the innermost live scope; nullptr when there is none.
  static T* current() { return slot(); }

 private:
  static T*& slot() {
    static T* object = nullptr;
    return object;
  }
  T* saved_;
};

}  // namespace host
