// The play pane: runs the compiled game with the interpreter in the worker.
// This build has no interpreter yet, and the pane says so.
export class Play {
  constructor(root) {
    this.root = root;
    root.textContent = "Playing needs the interpreter, which this build of the playground does not hold yet.";
  }

  compiled() {}

  focus() {}
}
