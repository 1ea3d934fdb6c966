// The application's own code, stored encrypted: only its own documents may receive it.
window.secretValue = "decrypted";
