// Placeholder so a layer without units yet still builds as a library.
