# The node of sway's tree (swaymsg -t get_tree) that holds a window, for the scripts that ask
# sway how it holds the demo's window: import it after putting this folder on sys.path.


def find(tree, **fields):
    """The first node, depth first, one of whose fields equals the value given for it
    (app_id="...", pid=N, window=N for an X window), with whether it floats: (node, floating),
    or (None, False) when no node matches."""
    def walk(node, floating):
        if any(node.get(key) == value for key, value in fields.items()):
            return node, floating
        for child in node.get("nodes", []):
            found = walk(child, floating)
            if found[0]:
                return found
        for child in node.get("floating_nodes", []):
            found = walk(child, True)
            if found[0]:
                return found
        return None, False
    return walk(tree, False)
