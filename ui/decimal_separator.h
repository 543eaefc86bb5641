// The decimal separator of the user's locale, as the engine's value texts take it.
#pragma once

namespace zelvora {

// "." when the locale's separator is not a single Latin-1 character.
char LocaleDecimalSeparator();

} // namespace zelvora
