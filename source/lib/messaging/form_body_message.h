// A message the web extension sends on its own behalf: the body of a form that a page is about
// to post, which the engine's navigation request does not carry. Plain GLib, shared by both
// sides.
#pragma once

namespace duvo3 {

// The user message's name; its parameters are (the form's action URL, the urlencoded body) as
// "(ss)". It goes through the engine after the navigation's decision and before its request.
inline constexpr const char* kFormBodyMessageName = "duvo3:form-body";
inline constexpr const char* kFormBodyParameterType = "(ss)";

}  // namespace duvo3
