// InitEngine: being written.
