// A message the web extension sends on its own behalf: the fields of a form that a page is
// about to post, whose body the engine's navigation request does not carry. Plain GLib, shared
// by both sides.
#pragma once

namespace duvo3 {

// The user message's name; its parameters are (the form's action URL, its encoding type as the
// form reads it, its fields) as "(sss)". The fields are the text of a JSON array of
// [name, value, is a file, the file's type] in the form's order, the value of a file being its
// name; a JSON text keeps a zero character that a GVariant text cannot. The fields are "null"
// for a form whose fields cost more than kFormFieldsBound characters (UTF-16 units, as a page's
// script counts them) in all: each field its name, value, file name and type, and
// kFormFieldCost besides, since every field costs both sides a record whatever its texts (a
// page's "formdata" listener may add empty fields by the hundred thousand). The host keeps no
// body for such a form, and reads no more fields than the bound can hold. The message goes
// through the engine after the navigation's decision and before its request.
inline constexpr const char* kFormBodyMessageName = "duvo3:form-body";
inline constexpr const char* kFormBodyParameterType = "(sss)";
inline constexpr int kFormFieldsBound = 1 << 20;
inline constexpr int kFormFieldCost = 128;
// The most fields a told form can have.
inline constexpr int kFormFieldsMost = kFormFieldsBound / kFormFieldCost;

}  // namespace duvo3
