// TOnScopeExit: runs its action when the scope ends, on every path out of it
// (a return, an exception), so a flag or a pause set for a scope is undone.
#pragma once

template <class F>
struct TOnScopeExit {
  F action;
  ~TOnScopeExit() { action(); }
};
template <class F>
TOnScopeExit(F) -> TOnScopeExit<F>;
