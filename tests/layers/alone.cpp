// Linked with one engine layer and the layers below it, nothing else: the
// build fails if the layer calls into a layer above it, and running it
// shows that the layer's static set-up and teardown stand on their own.
int main() { return 0; }
