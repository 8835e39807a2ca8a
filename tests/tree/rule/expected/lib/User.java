package lib;

class User {
    String url = "http://x/*"; int shared = Codes.SHARED;
    String text = "*/ ALONE";
}
