// What the report's pages use of niivue, bundled by esbuild into one classic script (global
// niivue): a page opened from a file: address cannot load ES modules.
export { Niivue, NVImage } from "@niivue/niivue";
